#include "controls/window_progress.h"

#include <QWidget>

#include "controls/stay_on_top.h"

namespace q58 {

void WindowProgress::Open() {
    if (owner_) {
        SetStaysOnTop(*owner_, false);
    }
    window_.Open(QString::fromLatin1(kProgressTitle), owner_.data());
}

}  // namespace q58
