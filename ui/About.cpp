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
                  ControlDesign<Image>{.control = AboutIcon,
                                       .name = "AboutIcon",
                                       .bounds = {198, 234, 30, 30},
                                       .accessibleName = "Horavell"},
                  ControlDesign<BitBtn>{
                      .control = OKBitBtn,
                      .name = "OKBitBtn",
                      .bounds = {8, 224, 53, 49},
                      .caption = "&OK",
                      .font = lineFont,
                      .look = {.kind = BitBtnKind::OK, .glyph = &aboutOkGlyph(), .numGlyphs = 2},
                      .tabOrder = 0},
                  ControlDesign<GroupBox>{.control = MainGroupBox,
                                          .name = "MainGroupBox",
                                          .bounds = {0, 0, 251, 219},
                                          .tabOrder = 1});
    placeDesigned(
        *this, *MainGroupBox, ControlDesign{CopyrightBevel, "CopyrightBevel", {57, 68, 128, 65}},
        ControlDesign<Label>{.control = ProductLabel,
                             .name = "ProductLabel",
                             .bounds = {41, 14, 157, 45},
                             .caption = "Horavell",
                             .font = productFont,
                             .look = {.fixedSize = true, .alignment = Alignment::Center}},
        ControlDesign<Label>{.control = VersionLabel,
                             .name = "VersionLabel",
                             .bounds = {57, 42, 116, 16},
                             .caption = VersionText,
                             .font = versionFont,
                             .look = {.fixedSize = true, .alignment = Alignment::LeftJustify}},
        ControlDesign<Label>{
            .control = CopyrightLabel,
            .name = "CopyrightLabel",
            .bounds = {72, 79, 101, 47},
            .caption = CopyrightText,
            .look = {.fixedSize = true, .alignment = Alignment::Center, .wordWrap = true}},
        ControlDesign<Label>{.control = AddressLabel,
                             .name = "AddressLabel",
                             .bounds = {3, 160, 242, 14},
                             .caption = AddressText,
                             .font = lineFont,
                             .look = {.fixedSize = true, .alignment = Alignment::Center}},
        ControlDesign{EmailLabel, "EmailLabel", {51, 180, 151, 15}, EmailText, lineFont});

    frame(*IconBevel);
    frame(*CopyrightBevel);
    AboutIcon->setPicture(aboutPicture());
    AboutIcon->setStretch(true);
    // Default and cancel at once, so that Enter, Esc and a click all close the box with OK.
    OKBitBtn->setCancel(true);
    // A screen reader reads the box's loose labels as one text, in their order, and the version
    // as the number it is.
    MainGroupBox->setAccessibleText(std::string("Horavell, version 1.00. ") + CopyrightText + ". " +
                                    AddressText + ". " + EmailText + ".");
}

} // namespace horavell
