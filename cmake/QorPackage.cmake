# qor_add_package(OUTPUT <file.dat> FILES <file>... [ENCRYPT] [SKIN_KEY | KEY <k>]
#                 [TARGET <name>])
# Makes a package at build time with qor-pack: entries are the files' base
# names in the order given, zlib-compressed. ENCRYPT enciphers it with a fresh
# random seed, under KEY (0x-hex or signed decimal; default 0) or, with
# SKIN_KEY, the built-in skin key. TARGET adds a target that builds it with
# `all`; without it, depend on OUTPUT yourself.
include_guard(GLOBAL)

function(qor_add_package)
  cmake_parse_arguments(ARG "ENCRYPT;SKIN_KEY" "OUTPUT;KEY;TARGET" "FILES" ${ARGN})
  if(NOT ARG_OUTPUT OR NOT ARG_FILES)
    message(FATAL_ERROR "qor_add_package needs OUTPUT and FILES")
  endif()
  set(options "")
  if(ARG_ENCRYPT)
    list(APPEND options --encrypt)
  endif()
  if(ARG_SKIN_KEY)
    # The built-in skin key, read from the one place that defines it.
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src/media/PackageKey.h key_line
         REGEX "kDefaultSkinPackageKey = 0x[0-9A-Fa-f]+")
    string(REGEX MATCH "0x[0-9A-Fa-f]+" skin_key "${key_line}")
    if(NOT skin_key)
      message(FATAL_ERROR "cannot find kDefaultSkinPackageKey in src/media/PackageKey.h")
    endif()
    # The build always uses the built-in key, whatever the builder's own
    # settings say: pass it explicitly rather than --skin-key.
    list(APPEND options --key ${skin_key})
  elseif(DEFINED ARG_KEY)
    list(APPEND options --key ${ARG_KEY})
  endif()
  get_filename_component(dir ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND $<TARGET_FILE:qor-pack> create ${ARG_OUTPUT} ${ARG_FILES} ${options}
    DEPENDS qor-pack ${ARG_FILES}
    COMMENT "Packing ${ARG_OUTPUT}"
    VERBATIM)
  if(ARG_TARGET)
    add_custom_target(${ARG_TARGET} ALL DEPENDS ${ARG_OUTPUT})
  endif()
endfunction()
