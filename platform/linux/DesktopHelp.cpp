#include "platform/linux/DesktopHelp.h"

#include <memory>

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace horavell {

DesktopHelp::DesktopHelp()
    : DesktopHelp({
          HORAVELL_INSTALLED_MANUAL,
#ifdef HORAVELL_SOURCE_MANUAL
          HORAVELL_SOURCE_MANUAL,
#endif
      }) {
}

DesktopHelp::DesktopHelp(std::vector<std::string> fallbackManuals,
                         std::chrono::milliseconds openerPatience)
    : m_fallbacks(std::move(fallbackManuals)), m_patience(openerPatience) {}

std::string DesktopHelp::manualFromProgramDir() {
    return HORAVELL_MANUAL_FROM_PROGRAM_DIR;
}

std::string DesktopHelp::manualFor(const std::string& helpFile) const {
    std::vector<std::string> candidates;
    const QString programDir = QFileInfo(QString::fromStdString(helpFile)).absolutePath();
    candidates.push_back(programDir.toStdString() + "/" + manualFromProgramDir() + "/index.html");
    candidates.insert(candidates.end(), m_fallbacks.begin(), m_fallbacks.end());
    for (const std::string& candidate : candidates) {
        const QFileInfo manual(QString::fromStdString(candidate));
        if (manual.isFile() && manual.isReadable())
            return manual.absoluteFilePath().toStdString();
    }
    return {};
}

bool DesktopHelp::showContents(const std::string& helpFile) {
    const std::string manual = manualFor(helpFile);
    if (manual.empty())
        return false;
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty())
        return false;
    // Not owned by anything that goes away with this call: deleting a running QProcess would
    // end the viewer. It deletes itself once the opener has ended.
    auto* process = new QProcess;
    struct Outcome {
        bool ended = false;
        bool succeeded = false;
    };
    const auto outcome = std::make_shared<Outcome>();
    QEventLoop answer;
    QObject::connect(process, &QProcess::finished, process,
                     [process, outcome](int code, QProcess::ExitStatus status) {
                         outcome->ended = true;
                         outcome->succeeded = status == QProcess::NormalExit && code == 0;
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, &answer, &QEventLoop::quit);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(opener, {QString::fromStdString(manual)});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    QTimer::singleShot(m_patience, &answer, &QEventLoop::quit);
    if (!outcome->ended)
        answer.exec();
    return !outcome->ended || outcome->succeeded;
}

} // namespace horavell
