// The Linux help port: which manual it finds, and the desktop's opener started with it.
#include "platform/linux/DesktopHelp.h"

#include "tests/qt/QtFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace horavell::test {
namespace {

class DesktopHelpTest : public ::testing::Test {
protected:
    DesktopHelpTest() : m_path(qgetenv("PATH")) {
        qtApplication();
        QDir(root.path()).mkpath("bin");
        QDir(root.path()).mkpath("tools");
    }
    ~DesktopHelpTest() override { qputenv("PATH", m_path); }

    QString write(const QString& relative, const QByteArray& text) {
        const QString path = QDir::cleanPath(root.path() + "/" + relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // An xdg-open on PATH that writes what it was asked to open, then runs `then`.
    QString fakeOpener(const QByteArray& then = "exit 0") {
        const QString record = root.path() + "/opened";
        const QString script = write("tools/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" +
                                                           record.toUtf8() + "'\n" + then + "\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (root.path() + "/tools").toUtf8());
        return record;
    }

    std::string helpFile() const { return (root.path() + "/bin/Horavell.hlp").toStdString(); }

    QTemporaryDir root;

private:
    QByteArray m_path;
};

TEST_F(DesktopHelpTest, FindsTheManualBesideTheProgramFirstThenTheFallbacks) {
    const QString fallback = write("elsewhere/index.html", "<html></html>");
    DesktopHelp help({(root.path() + "/missing.html").toStdString(), fallback.toStdString()});
    EXPECT_EQ(help.manualFor(helpFile()), fallback.toStdString());
    const QString installed =
        write("bin/" + QString::fromStdString(DesktopHelp::manualFromProgramDir()) + "/index.html",
              "<html></html>");
    EXPECT_EQ(help.manualFor(helpFile()), QFileInfo(installed).absoluteFilePath().toStdString());
    EXPECT_EQ(DesktopHelp(std::vector<std::string>{})
                  .manualFor((root.path() + "/deep/down/x.hlp").toStdString()),
              "");
}

TEST_F(DesktopHelpTest, OpensTheManualWithTheDesktopsOpener) {
    const QString manual = write("manual/index.html", "<html></html>");
    const QString record = fakeOpener();
    DesktopHelp help({manual.toStdString()});
    ASSERT_TRUE(help.showContents(helpFile()));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(record) && waited.elapsed() < 5000)
        QThread::msleep(20);
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), manual.toUtf8());
}

TEST_F(DesktopHelpTest, FailsWithoutAManualOrWithoutAnOpener) {
    fakeOpener();
    EXPECT_FALSE(DesktopHelp(std::vector<std::string>{}).showContents(helpFile())) << "no manual";
    const QString manual = write("manual/index.html", "<html></html>");
    qputenv("PATH", (root.path() + "/bin").toUtf8());
    EXPECT_FALSE(DesktopHelp({manual.toStdString()}).showContents(helpFile())) << "no xdg-open";
}

TEST_F(DesktopHelpTest, AnOpenerThatFailsIsAFailureAndOneStillRunningShowsTheManual) {
    const QString manual = write("manual/index.html", "<html></html>");
    struct Case {
        QByteArray then;
        bool shown;
    };
    // No viewer for the manual: xdg-open exits with 3; a viewer in the foreground keeps it
    // running past the wait.
    for (const Case& c : {Case{"exit 3", false}, Case{"kill -9 $$", false},
                          Case{"exec /bin/sleep 1", true}, Case{"exit 0", true}}) {
        fakeOpener(c.then);
        EXPECT_EQ(DesktopHelp({manual.toStdString()}, std::chrono::milliseconds(300))
                      .showContents(helpFile()),
                  c.shown)
            << c.then.constData();
    }
}

} // namespace
} // namespace horavell::test
