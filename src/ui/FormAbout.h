// TFormAbout: the "About" box: logo, product name, version, a guest or
// member line and the link to the game's web site. With a skin chosen in the
// profile it takes the skin's colours and the skin package's "logo.bmp".
//
// Owns its controls; GUI thread only. The main window's about command:
//     TFormAbout box(this);
//     if (QorClient->GetAccountType() == atGuest) box.ShowGuest();
//     else box.ShowMember(QorClient->GetUserName());
//     box.exec();
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QUrl>

class QAction;
class QFrame;
class QLabel;
class QPushButton;

namespace qor
{

class TUserProfile;

class TFormAbout : public QDialog
{
    Q_OBJECT
  public:
    // profile: whose Skin applies; null means the global UserProfile (and no
    // skin when there is none). programFolder: where "skins/" lives; empty
    // means the program's own folder. webHost: the game's web server the
    // program uses (the engine's, which --web-host sets); empty means the
    // profile's.
    explicit TFormAbout(QWidget *parent = nullptr, TUserProfile *profile = nullptr,
                        const QString &programFolder = QString(), const QString &webHost = QString());

    void ShowGuest();
    void ShowMember(const QString &name);

    // The address behind lWebSite.
    QUrl WebSite() const { return FWebSite; }
    // Why the skin's logo could not be shown (empty when it was, or when no
    // skin is chosen); the drawn logo stays in its place.
    QString SkinError() const { return FSkinError; }

    // Opens an http or https address in the user's browser; anything else is
    // refused (false).
    static bool OpenWebAddress(const QUrl &url);
    // The program's logo, drawn here rather than stored.
    static QPixmap DrawLogo(int size = 100);

  protected:
    void reject() override; // Esc is the box's second OK

private:
    void ApplySkin(const TUserProfile &profile, const QString &programFolder);

    QFrame *Panel1;
    QLabel *ProgramIcon;
    QLabel *lProductName;
    QLabel *lProductName2;
    QLabel *llVersion;
    QLabel *lVersion;
    QLabel *lGuestInfo;
    QLabel *lMemberInfo;
    QLabel *lWebSite;
    QPushButton *btOK;
    QAction *aOK;
    QUrl FWebSite;
    QString FSkinError;
};

} // namespace qor
