#include "platform/linux/DBusMenuItems.h"

#include "toolkit/Mnemonic.h"

namespace horavell {

QString dbusMenuLabel(const std::string& caption) {
    const MarkedCaption parsed = parseMnemonic(caption);
    std::string label;
    for (std::size_t i = 0; i < parsed.text.size(); ++i) {
        // DBusMenu cannot mark an underscore: it only doubles it.
        if (i == parsed.letterAt && parsed.text[i] != '_')
            label += '_';
        label += parsed.text[i];
        if (parsed.text[i] == '_')
            label += '_';
    }
    return QString::fromStdString(label);
}

QVariantMap dbusMenuProperties(const ShellMenuItem& item) {
    QVariantMap properties{
        {"label", dbusMenuLabel(item.caption)},
        {"enabled", item.enabled},
        {"visible", item.visible},
    };
    if (item.checkable) {
        properties.insert("toggle-type", QStringLiteral("checkmark"));
        properties.insert("toggle-state", item.checked ? 1 : 0);
    }
    return properties;
}

} // namespace horavell
