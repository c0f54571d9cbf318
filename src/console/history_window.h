#pragma once

// The console's one history page: opened beside the status panel, or brought to the front when
// it is already open.

namespace q58 {

class ConsoleDialog;
class HistoryPage;

// The page, open and in front.
HistoryPage& OpenHistoryWindow(ConsoleDialog& console);
// The open page, or nullptr.
HistoryPage* FindHistoryWindow(const ConsoleDialog& console);

}  // namespace q58
