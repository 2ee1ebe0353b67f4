/*
 * Lists the folder's servable picture files, generating a set when there are none, and picks among
 * them at random, avoiding a repeat of the previous pick.
 */
#include "core/PictureLibrary.h"

#include "core/PictureGenerator.h"

#include <QDir>

namespace qor::server
{

bool isServablePictureName(const QString &name)
{
    // Separators, a leading dot and ".." are refused, so a name can only reach a file directly
    // inside the folder.
    if (name.isEmpty() || name.size() > 100 || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')) ||
        name.contains(QLatin1String("..")))
        return false;
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")) ||
           lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".gif"));
}

bool PictureLibrary::load(const QString &folder, QString &error)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the pictures folder %1").arg(folder);
        return false;
    }
    m_folder = dir.absolutePath();
    auto scan = [&] {
        m_files.clear();
        for (const QString &f : dir.entryList(QDir::Files, QDir::Name))
            if (isServablePictureName(f) && f.size() <= 60) // the address must fit its 128 characters
                m_files.append(f);
    };
    scan();
    if (m_files.isEmpty()) {
        // Only an empty list triggers generation, of 12 scenes, after which the folder is scanned
        // again.
        if (!generatePictures(m_folder, 12, error))
            return false;
        scan();
    }
    if (m_files.isEmpty()) {
        error = QStringLiteral("no pictures in %1").arg(m_folder);
        return false;
    }
    return true;
}

QString PictureLibrary::pick()
{
    if (m_files.isEmpty())
        return {};
    QString choice = m_files.at(int(m_random.bounded(m_files.size())));
    // A repeat becomes the next file, wrapping: with three files and the third picked last, a
    // repeat gives the first.
    if (choice == m_last && m_files.size() > 1)
        choice = m_files.at((m_files.indexOf(choice) + 1) % m_files.size());
    m_last = choice;
    return choice;
}

} // namespace qor::server
