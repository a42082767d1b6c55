#include "platform/linux/DesktopHelp.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace horavell {

DesktopHelp::DesktopHelp()
    : DesktopHelp({
          HORAVELL_INSTALLED_MANUAL,
#ifdef HORAVELL_SOURCE_MANUAL
          HORAVELL_SOURCE_MANUAL,
#endif
      }) {
}

DesktopHelp::DesktopHelp(std::vector<std::string> fallbackManuals)
    : m_fallbacks(std::move(fallbackManuals)) {}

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
    return QProcess::startDetached(opener, {QString::fromStdString(manual)});
}

} // namespace horavell
