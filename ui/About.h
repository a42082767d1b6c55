#pragma once

#include "toolkit/Form.h"

namespace horavell {

class Bevel;
class BitBtn;
class GroupBox;
class Image;
class Label;

// The About box: the product, its version, the program's picture and three lines about its
// maker, with one OK button that Enter, Esc and a click all close it with. It has no handlers and
// keeps nothing: the tray menu makes one for each opening, owned by the main window and held in
// TMainForm::AboutForm while it is open, shows it modally and releases it.
class TAboutForm : public Form {
public:
    explicit TAboutForm(Component* owner);

    Image* AboutIcon;
    Bevel* IconBevel;
    BitBtn* OKBitBtn;
    GroupBox* MainGroupBox;
    Bevel* CopyrightBevel;
    Label* ProductLabel;
    Label* VersionLabel;
    Label* CopyrightLabel;
    Label* AddressLabel;
    Label* EmailLabel;
};

} // namespace horavell
