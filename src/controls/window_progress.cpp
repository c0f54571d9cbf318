#include "controls/window_progress.h"

#include <QWidget>

#include "controls/stay_on_top.h"

namespace q58 {

void WindowProgress::Open() {
    if (owner_) {
        SetStaysOnTop(*owner_, false);
    }
    // A dialog not shown yet (during its opening download) has no place on screen: the window
    // then stands over the nearest shown window the dialog belongs to, which Open finds.
    window_.Open(QString::fromLatin1(kProgressTitle), owner_.data());
}

}  // namespace q58
