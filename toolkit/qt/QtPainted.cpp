#include "toolkit/qt/QtPainted.h"

#include "toolkit/Bevel.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/qt/QtAccessible.h"
#include "toolkit/qt/QtLook.h"

#include <QFontMetrics>
#include <QPainter>

namespace horavell {

namespace {

// The shadow and highlight of 3D frames (the system's BtnShadow and BtnHighlight).
QColor shadowColor(const QWidget& widget) {
    return widget.palette().color(QPalette::Dark);
}
QColor highlightColor(const QWidget& widget) {
    return widget.palette().color(QPalette::Light);
}

// One ring of a 3D frame on the pixels of `r` (inclusive): the top and left edges in `top`, the
// right and bottom edges, both end corners included, in `bottom`.
void frameRing(QPainter& painter, const QRect& r, const QColor& top, const QColor& bottom) {
    painter.fillRect(r.left(), r.top(), r.width() - 1, 1, top);
    painter.fillRect(r.left(), r.top(), 1, r.height() - 1, top);
    painter.fillRect(r.right(), r.top(), 1, r.height(), bottom);
    painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottom);
}

// A frame `width` rings deep; returns the area inside it.
QRect frame3D(QPainter& painter, QRect r, const QColor& top, const QColor& bottom, int width) {
    for (int ring = 0; ring < width && r.width() > 0 && r.height() > 0; ++ring) {
        frameRing(painter, r, top, bottom);
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

// A one-pixel rectangle outline in one colour.
void outline(QPainter& painter, const QRect& r, const QColor& color) {
    frameRing(painter, r, color, color);
}

int textFlags(Alignment alignment, bool wordWrap) {
    int flags = Qt::AlignTop | Qt::TextShowMnemonic;
    switch (alignment) {
    case Alignment::LeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case Alignment::Center:
        flags |= Qt::AlignHCenter;
        break;
    case Alignment::RightJustify:
        flags |= Qt::AlignRight;
        break;
    }
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// Text as Windows draws it on a dialog: embossed in highlight and shadow when disabled.
void drawText(QPainter& painter, const QWidget& widget, const QRect& box, int flags,
              const QString& text, QPalette::ColorRole role) {
    painter.setFont(widget.font());
    if (widget.isEnabled()) {
        painter.setPen(widget.palette().color(QPalette::Active, role));
        painter.drawText(box, flags, text);
        return;
    }
    painter.setPen(highlightColor(widget));
    painter.drawText(box.translated(1, 1), flags, text);
    painter.setPen(shadowColor(widget));
    painter.drawText(box, flags, text);
}

class LabelWidget : public QWidget {
public:
    LabelWidget(Label& label, QWidget* parent) : QWidget(parent), m_label(label) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawText(painter, *this, rect(), textFlags(m_label.Alignment(), m_label.WordWrap()),
                 toQString(m_label.Caption()), QPalette::WindowText);
    }

private:
    Label& m_label;
};

class PanelWidget : public QWidget {
public:
    PanelWidget(Panel& panel, QWidget* parent) : QWidget(parent), m_panel(panel) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect r = rect();
        r = bevel(painter, r, m_panel.BevelOuter());
        r = bevel(painter, r, m_panel.BevelInner());
        if (!m_panel.Caption().empty())
            drawText(painter, *this, r, Qt::AlignCenter | Qt::TextShowMnemonic,
                     toQString(m_panel.Caption()), QPalette::WindowText);
    }

private:
    QRect bevel(QPainter& painter, const QRect& r, BevelCut cut) const {
        const int width = m_panel.BevelWidth();
        switch (cut) {
        case BevelCut::None:
            return r;
        case BevelCut::Lowered:
            return frame3D(painter, r, shadowColor(*this), highlightColor(*this), width);
        case BevelCut::Raised:
            return frame3D(painter, r, highlightColor(*this), shadowColor(*this), width);
        }
        return r;
    }

    Panel& m_panel;
};

class BevelWidget : public QWidget {
public:
    BevelWidget(Bevel& bevel, QWidget* parent) : QWidget(parent), m_bevel(bevel) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool lowered = m_bevel.Style() == BevelStyle::Lowered;
        const QColor first = lowered ? shadowColor(*this) : highlightColor(*this);
        const QColor second = lowered ? highlightColor(*this) : shadowColor(*this);
        if (m_bevel.Shape() == BevelShape::Box) {
            frameRing(painter, rect(), first, second);
            return;
        }
        // An etched frame: the second colour one pixel right and down of the first.
        outline(painter, rect().adjusted(1, 1, 0, 0), second);
        outline(painter, rect().adjusted(0, 0, -1, -1), first);
    }

private:
    Bevel& m_bevel;
};

class GroupBoxWidget : public QWidget {
public:
    GroupBoxWidget(GroupBox& box, QWidget* parent) : QWidget(parent), m_box(box) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int half = metrics.height() / 2;
        // The etched frame starts half a line down, where the title's middle is.
        const QRect frame(0, half - 1, width(), height() - half + 1);
        outline(painter, frame.adjusted(1, 1, 0, 0), highlightColor(*this));
        outline(painter, frame.adjusted(0, 0, -1, -1), shadowColor(*this));
        if (m_box.Caption().empty())
            return;
        const QString title = toQString(m_box.Caption());
        const QRect box = metrics.boundingRect(QRect(8, 0, width() - 8, metrics.height()),
                                               Qt::AlignLeft | Qt::TextShowMnemonic, title);
        painter.fillRect(box, palette().color(backgroundRole()));
        drawText(painter, *this, box, Qt::AlignLeft | Qt::TextShowMnemonic, title,
                 QPalette::WindowText);
    }

private:
    GroupBox& m_box;
};

class ImageWidget : public QWidget {
public:
    ImageWidget(Image& image, QWidget* parent) : QWidget(parent), m_image(image) {}

    void reload() {
        m_picture = toQImage(m_image.Picture());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_image.Stretch())
            painter.drawImage(rect(), m_picture);
        else
            painter.drawImage(0, 0, m_picture);
    }

private:
    Image& m_image;
    QImage m_picture;
};

class PaintedPeer final : public QtPeer {
public:
    PaintedPeer(QtDelivery& backend, Control& control, QWidget* widget, bool fills)
        : QtPeer(backend, control, widget), m_fills(fills) {
        build();
    }

protected:
    bool fillsBackground() const override { return m_fills; }

private:
    bool m_fills;
};

// A label fills its box; with AutoSize the box is the text's.
class LabelPeer final : public QtPeer {
public:
    LabelPeer(QtDelivery& backend, Label& label, QWidget* parent)
        : QtPeer(backend, label, new LabelWidget(label, parent)), m_label(label) {
        build();
    }

    void setBounds(const Rect& bounds) override {
        QtPeer::setBounds(bounds);
        fitText();
    }
    void setText(const std::string& text) override {
        QtPeer::setText(text);
        fitText();
        announceNameChanged(*widget());
    }
    void setFont(const Font& font) override {
        QtPeer::setFont(font);
        fitText();
    }
    void refresh() override {
        setColor(m_label.Color());
        fitText();
        QtPeer::refresh();
    }

private:
    void fitText() {
        if (!m_label.AutoSize())
            return;
        const QFontMetrics metrics(widget()->font());
        const QString text = toQString(m_label.Caption());
        const int flags = textFlags(m_label.Alignment(), m_label.WordWrap());
        if (m_label.WordWrap()) {
            const QRect room(0, 0, m_label.Width(), 1 << 16);
            widget()->resize(m_label.Width(), metrics.boundingRect(room, flags, text).height());
        } else {
            widget()->resize(metrics.horizontalAdvance(withoutMnemonics(text)), metrics.height());
        }
    }

    Label& m_label;
};

class ImagePeer final : public QtPeer {
public:
    ImagePeer(QtDelivery& backend, Image& image, QWidget* parent)
        : QtPeer(backend, image, new ImageWidget(image, parent)) {
        build();
    }

    void refresh() override { static_cast<ImageWidget*>(widget())->reload(); }

protected:
    bool fillsBackground() const override { return false; }
};

} // namespace

std::unique_ptr<QtPeer> makePaintedPeer(QtDelivery& backend, Control& control, QWidget* parent) {
    switch (control.controlKind()) {
    case ControlKind::Label:
        return std::make_unique<LabelPeer>(backend, static_cast<Label&>(control), parent);
    case ControlKind::Panel:
        return std::make_unique<PaintedPeer>(
            backend, control, new PanelWidget(static_cast<Panel&>(control), parent), true);
    case ControlKind::Bevel:
        return std::make_unique<PaintedPeer>(
            backend, control, new BevelWidget(static_cast<Bevel&>(control), parent), false);
    case ControlKind::GroupBox:
        return std::make_unique<PaintedPeer>(
            backend, control, new GroupBoxWidget(static_cast<GroupBox&>(control), parent), true);
    case ControlKind::Image:
        return std::make_unique<ImagePeer>(backend, static_cast<Image&>(control), parent);
    default:
        return nullptr;
    }
}

} // namespace horavell
