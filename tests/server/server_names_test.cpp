// Names that differ only in letter case, accented letters included, are one
// user: one account, one online entry, and whois, ban and a second logon all
// reach that one user.
#include "server_fixture.h"

using namespace qor;
using namespace qor::testkit;

namespace
{

int32_t whoisId(ServerTestClient &asking, const QString &name)
{
    asking.sendName(ClientCode::Whois, name);
    auto reply = asking.waitFor(ServerCode::WhoisReply);
    // -1 stands for "no reply arrived", so a missing answer fails the comparison instead of
    // crashing the test.
    return reply ? reply->as<TUserInfoRecord>().Id : -1;
}

} // namespace

TEST(ServerNames, AnAccentedNameInAnotherCaseIsTheSameAccount)
{
    ServerFixture fx;
    ServerTestClient &first = fx.member(QStringLiteral("Éve"), QStringLiteral("one"));

    ServerTestClient &stranger = fx.connect();
    // A wrong password under the lowercase spelling is checked against the existing account rather
    // than starting a new one, and the first session stays connected.
    EXPECT_FALSE(stranger.logon(QStringLiteral("éve"), QStringLiteral("two"), 1));
    EXPECT_EQ(stranger.lastError, QStringLiteral("Wrong password"));
    EXPECT_TRUE(first.isConnected());

    ServerTestClient &again = fx.connect();
    // The uppercase spelling with the right password logs on to the same user id and pushes the
    // first session out.
    ASSERT_TRUE(again.logon(QStringLiteral("ÉVE"), QStringLiteral("one"), 1)) << qPrintable(again.lastError);
    EXPECT_EQ(again.userId(), first.userId());
    EXPECT_EQ(first.waitError(), QStringLiteral("You have logged on from another place"));

    // A guest cannot take the name in any case either.
    ServerTestClient &guest = fx.connect();
    // A guest logon without a password is refused for any case of a member's name.
    EXPECT_FALSE(guest.logon(QStringLiteral("éVE")));
}

TEST(ServerNames, WhoisAndBanReachTheUserWhoseNameFoldsToTheAskedOne)
{
    ServerFixture fx;
    ServerTestClient &admin = fx.member(QStringLiteral("admin"), QStringLiteral("adminpw"));
    ServerTestClient &accented = fx.member(QStringLiteral("Éve"));
    ServerTestClient &plain = fx.member(QStringLiteral("Eve"));
    ServerTestClient &zoe = fx.user(QStringLiteral("Zoë"));
    // Accents are kept apart: Éve and Eve are two accounts, and only letter case is folded.
    ASSERT_NE(accented.userId(), plain.userId());

    // Each spelling asked must reach the user whose name differs from it in letter case only.
    const struct {
        const char16_t *asked;
        int32_t id;
    } cases[] = {{u"éve", accented.userId()},
                 {u"ÉVE", accented.userId()},
                 {u"eve", plain.userId()},
                 {u"EVE", plain.userId()}};
    for (const auto &c : cases)
        EXPECT_EQ(whoisId(admin, QString::fromUtf16(c.asked)), c.id)
            << qPrintable(QString::fromUtf16(c.asked));

    admin.sendName(ClientCode::Ban, QStringLiteral("éVE"));
    EXPECT_EQ(accented.waitError(), QStringLiteral("You are banned from this server"));
    // Eve gets no error within 100 ms and stays connected, so the ban reached only the name that
    // matches in folded case.
    EXPECT_TRUE(plain.noneWithin(ServerCode::ServerError, 100));
    EXPECT_TRUE(plain.isConnected());
    EXPECT_TRUE(fx.accounts.findByName(QStringLiteral("Éve"))->banned);
    EXPECT_FALSE(fx.accounts.findByName(QStringLiteral("Eve"))->banned);

    // A guest can be banned by another case of the name, and the ban still holds for the next
    // logon in yet another case.
    admin.sendName(ClientCode::Ban, QStringLiteral("ZOË"));
    EXPECT_EQ(zoe.waitError(), QStringLiteral("You are banned from this server"));
    ServerTestClient &back = fx.connect();
    EXPECT_FALSE(back.logon(QStringLiteral("zoË")));
    EXPECT_EQ(back.lastError, QStringLiteral("You are banned from this server"));
}
