#include "platform/linux/DBusMenuItems.h"

namespace horavell {

QString dbusMenuLabel(const std::string& caption) {
    const QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'_') {
            label += u"__";
        } else if (c == u'&' && i + 1 < text.size()) {
            // "&&" is an ampersand; "&x" marks x.
            ++i;
            if (text[i] == u'&')
                label += u'&';
            else if (text[i] == u'_')
                label += u"__"; // DBusMenu cannot mark an underscore
            else
                label += u'_' + QString(text[i]);
        } else {
            label += c;
        }
    }
    return label;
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
