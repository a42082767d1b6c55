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
constexpr const char* VersionText = "V e r s i o n  1 . 0 0";
constexpr const char* CopyrightText = "Copyright (c) 2026 Wexmoor Software";
constexpr const char* AddressText = "Website: www.horavell.example";
constexpr const char* EmailText = "Email: hi@horavell.example";

// The labels keep their designed boxes.
void fixLabel(Label& label, Alignment alignment) {
    label.setAutoSize(false);
    label.setAlignment(alignment);
}

void frame(Bevel& bevel) {
    bevel.setShape(BevelShape::Frame);
    bevel.setStyle(BevelStyle::Lowered);
}

} // namespace

TAboutForm::TAboutForm(Component* owner) : Form(owner) {
    setName("AboutForm");
    setCaption("Horavell - About");
    setClientWidth(251);
    setClientHeight(273);
    setPosition(FormPosition::ScreenCenter);
    setFont({"MS Sans Serif", 11});

    const horavell::Font productFont{"Arial", 28, true, true};
    const horavell::Font versionFont{"Arial", 13};
    const horavell::Font lineFont{"Arial", 12};

    // In drawing order, which differs from the order of the members: the picture lies over its
    // frame, and the version over the lower part of the product name's box.
    placeDesigned(*this, *this, ControlDesign{IconBevel, "IconBevel", {188, 224, 53, 49}},
                  ControlDesign{AboutIcon, "AboutIcon", {198, 234, 30, 30}});
    // Default and cancel at once, so that Enter, Esc and a click all close the box with OK.
    OKBitBtn =
        kindButton(*this, "OKBitBtn", {8, 224, 53, 49}, "&OK", BitBtnKind::OK, aboutOkGlyph(), 0);
    OKBitBtn->setFont(lineFont);
    placeDesigned(*this, *this,
                  ControlDesign<GroupBox>{.control = MainGroupBox,
                                          .name = "MainGroupBox",
                                          .bounds = {0, 0, 251, 219},
                                          .tabOrder = 1});
    placeDesigned(
        *this, *MainGroupBox, ControlDesign{CopyrightBevel, "CopyrightBevel", {57, 68, 128, 65}},
        ControlDesign{ProductLabel, "ProductLabel", {41, 14, 157, 45}, "Horavell", productFont},
        ControlDesign{VersionLabel, "VersionLabel", {57, 42, 116, 16}, VersionText, versionFont},
        ControlDesign{CopyrightLabel, "CopyrightLabel", {72, 79, 101, 47}, CopyrightText},
        ControlDesign{AddressLabel, "AddressLabel", {3, 160, 242, 14}, AddressText, lineFont},
        ControlDesign{EmailLabel, "EmailLabel", {51, 180, 151, 15}, EmailText, lineFont});

    frame(*IconBevel);
    frame(*CopyrightBevel);
    AboutIcon->setPicture(aboutPicture());
    AboutIcon->setStretch(true);
    AboutIcon->setAccessibleName("Horavell");
    OKBitBtn->setCancel(true);
    // A screen reader reads the box's loose labels as one text, in their order, and the version
    // as the number it is.
    MainGroupBox->setAccessibleText(std::string("Horavell, version 1.00. ") + CopyrightText + ". " +
                                    AddressText + ". " + EmailText + ".");
    fixLabel(*ProductLabel, Alignment::Center);
    fixLabel(*VersionLabel, Alignment::LeftJustify);
    fixLabel(*CopyrightLabel, Alignment::Center);
    CopyrightLabel->setWordWrap(true);
    fixLabel(*AddressLabel, Alignment::Center);
}

} // namespace horavell
