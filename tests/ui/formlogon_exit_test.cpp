// Exit from the wizard: the farewell sound is played, the window closes,
// and destroying the wizard waits for the sound's end before closing the
// sound output. The null audio output's clock runs only when the test moves
// it, here from a timer while the wizard waits.
#include "formlogon_fixture.h"
#include "media/AudioNullOutput.h"
#include "media/PackageWriter.h"
#include "media/Sounds.h"
#include "support/sound_fixtures.h"
#include "ui/FormLogonActionButton.h"

#include <QTest>

using namespace qor;
using namespace qor::test;

namespace {

class FormLogonExit : public FormLogonFixture {
protected:
    FormLogonExit()
    {
        auto output = std::make_unique<NullAudioOutput>();
        out = output.get();
        sounds = std::make_unique<TSounds>(std::make_shared<AudioLibrary>(std::move(output)));
        PackageWriter writer;
        writer.addEntry("bling1.mp3", testkit::readSoundFixture("tone-660-300ms.mp3"));
        writer.write(dir.filePath("sfx.dat"));
        sounds->InitSound(0, false);
        sounds->OpenPack(dir.filePath("sfx.dat"), false);
        Sounds = sounds.get();
    }
    ~FormLogonExit() override
    {
        wizard.reset();
        Sounds = nullptr;
    }

    NullAudioOutput *out = nullptr;
    std::unique_ptr<TSounds> sounds;
};

TEST_F(FormLogonExit, ExitPlaysTheFarewellAndTheWizardWaitsForItsEnd)
{
    startWizard();
    bool closed = false;
    QObject::connect(wizard.get(), &TFormLogon::WizardClosed, [&] { closed = true; });
    QTest::mouseClick(wizard->btExit1, Qt::LeftButton);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(wizard->btExit1->isEnabled());
    EXPECT_TRUE(client.StopRequested());
    ASSERT_TRUE(sounds->IsPlaying("bling1.mp3"));

    // The sound runs on while the wizard is destroyed.
    int advanced = 0;
    QTimer clockTimer;
    QObject::connect(&clockTimer, &QTimer::timeout, [&] {
        out->advance(std::chrono::milliseconds(50));
        advanced += 50;
    });
    clockTimer.start(1);
    wizard.reset();
    clockTimer.stop();
    EXPECT_GE(advanced, 300);
    EXPECT_FALSE(sounds->IsInitialised());
    EXPECT_FALSE(WizardActive);
}

} // namespace
