// The round pictures: the image files of one folder, served by the web side
// and picked at random for each round. When the folder holds none, it is
// filled with pictures of our own (drawn by PictureGenerator).
// Main thread builds it; the web thread only reads the folder path.
#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace qor::server
{

class PictureLibrary
{
  public:
    // Scans the folder (created when missing); generates our pictures when
    // it has none. False with a message when nothing can be served.
    bool load(const QString &folder, QString &error);

    const QString &folder() const { return m_folder; }
    const QStringList &files() const { return m_files; }
    // A file name different from the previous pick (when there is a choice).
    QString pick();

  private:
    QString m_folder;
    QStringList m_files;
    QString m_last;
    QRandomGenerator m_random{QRandomGenerator::securelySeeded()};
};

// True for the file names the web side may serve from the folder: plain
// names of .jpg, .jpeg, .png or .gif files, no separators, no "..".
bool isServablePictureName(const QString &name);

} // namespace qor::server
