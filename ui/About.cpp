#include "ui/About.h"

#include "toolkit/Bevel.h"
#include "toolkit/BitBtn.h"
#include "toolkit/GroupBox.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "ui/Layout.h"
#include "ui/Pictures.h"

#include <string>

namespace horavell {

namespace {

// The texts about the maker, each short enough for its box at its font. The notice keeps to
// ASCII so that it reads the same in every code page. The addresses lie on a domain reserved
// for examples, so they never lead to anyone real.
constexpr const char* CopyrightText = "Copyright (c) 2026 Wexmoor Software";
constexpr const char* AddressText = "Website: www.horavell.example";
constexpr const char* EmailText = "Email: hi@horavell.example";

Label* fixedLabel(Form& form, Control& parent, const char* name, Rect bounds, const char* caption,
                  Alignment alignment) {
    auto* label = place<Label>(form, parent, name, bounds, caption);
    label->setAutoSize(false);
    label->setAlignment(alignment);
    return label;
}

Bevel* frame(Form& form, Control& parent, const char* name, Rect bounds) {
    auto* bevel = place<Bevel>(form, parent, name, bounds);
    bevel->setShape(BevelShape::Frame);
    bevel->setStyle(BevelStyle::Lowered);
    return bevel;
}

} // namespace

TAboutForm::TAboutForm(Component* owner) : Form(owner) {
    setName("AboutForm");
    setCaption("Horavell - About");
    setClientWidth(251);
    setClientHeight(273);
    setPosition(FormPosition::ScreenCenter);
    setFont({"MS Sans Serif", 11});

    // Placed in drawing order, which differs from the order of the members: the picture lies
    // over its frame, and the version over the lower part of the product name's box.
    IconBevel = frame(*this, *this, "IconBevel", {188, 224, 53, 49});
    AboutIcon = place<Image>(*this, *this, "AboutIcon", {198, 234, 30, 30});
    AboutIcon->setPicture(aboutPicture());
    AboutIcon->setStretch(true);
    AboutIcon->setAccessibleName("Horavell");

    // Default and cancel at once, so that Enter, Esc and a click all close the box with OK.
    OKBitBtn =
        kindButton(*this, "OKBitBtn", {8, 224, 53, 49}, "&OK", BitBtnKind::OK, aboutOkGlyph(), 0);
    OKBitBtn->setCancel(true);
    OKBitBtn->setFont({"Arial", 12});

    MainGroupBox = place<GroupBox>(*this, *this, "MainGroupBox", {0, 0, 251, 219});
    MainGroupBox->setTabOrder(1);
    // A screen reader reads the box's loose labels as one text, in their order, and the version
    // as the number it is.
    MainGroupBox->setAccessibleText(std::string("Horavell, version 1.00. ") + CopyrightText + ". " +
                                    AddressText + ". " + EmailText + ".");
    CopyrightBevel = frame(*this, *MainGroupBox, "CopyrightBevel", {57, 68, 128, 65});
    ProductLabel = fixedLabel(*this, *MainGroupBox, "ProductLabel", {41, 14, 157, 45}, "Horavell",
                              Alignment::Center);
    ProductLabel->setFont({"Arial", 28, true, true});
    VersionLabel = fixedLabel(*this, *MainGroupBox, "VersionLabel", {57, 42, 116, 16},
                              "V e r s i o n  1 . 0 0", Alignment::LeftJustify);
    VersionLabel->setFont({"Arial", 13});
    CopyrightLabel = fixedLabel(*this, *MainGroupBox, "CopyrightLabel", {72, 79, 101, 47},
                                CopyrightText, Alignment::Center);
    CopyrightLabel->setWordWrap(true);
    AddressLabel = fixedLabel(*this, *MainGroupBox, "AddressLabel", {3, 160, 242, 14}, AddressText,
                              Alignment::Center);
    AddressLabel->setFont({"Arial", 12});
    EmailLabel = place<Label>(*this, *MainGroupBox, "EmailLabel", {51, 180, 151, 15}, EmailText);
    EmailLabel->setFont({"Arial", 12});
}

} // namespace horavell
