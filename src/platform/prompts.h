#pragma once

// The one seam through which the console asks the user anything: message boxes and file
// dialogs. The default responder shows Qt's boxes; tests install a scripted one.

#include <filesystem>
#include <optional>
#include <string>

class QObject;

namespace q58 {

enum class PromptIcon { None, Stop, Warning, Question, Information };
enum class PromptButtons { Ok, YesNo, AbortRetryIgnore };
enum class PromptAnswer { Ok, Yes, No, Abort, Retry, Ignore };

struct Prompt {
    std::string text;
    std::string title;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    // The window the box belongs to: shown over it and modal to it alone. None: modal to the
    // whole application and centred on the screen.
    QObject* owner = nullptr;

    // What the user reads; where the box stands is not part of it.
    friend bool operator==(const Prompt& a, const Prompt& b) {
        return a.text == b.text && a.title == b.title && a.icon == b.icon && a.buttons == b.buttons;
    }
};

enum class FileDialogMode { Save, Open };

// A file dialog: the filter in Qt's form ("Text (*.x);;All Files (*)") and the extension, without
// its dot, that a name typed without one gets.
struct FileRequest {
    FileDialogMode mode = FileDialogMode::Open;
    std::string filter;
    std::string defaultExtension;

    friend bool operator==(const FileRequest&, const FileRequest&) = default;
};

class PromptResponder {
public:
    virtual ~PromptResponder() = default;
    virtual PromptAnswer Answer(const Prompt& prompt) = 0;
    // The chosen file, or none when the user cancelled. A responder that shows no file dialogs
    // cancels.
    virtual std::optional<std::filesystem::path> AskFileName(const FileRequest&) {
        return std::nullopt;
    }
};

// Installs a responder for as long as the object lives and restores the previous one after.
class ScopedPromptResponder {
public:
    explicit ScopedPromptResponder(PromptResponder& responder);
    ~ScopedPromptResponder();
    ScopedPromptResponder(const ScopedPromptResponder&) = delete;
    ScopedPromptResponder& operator=(const ScopedPromptResponder&) = delete;

private:
    PromptResponder* previous_;
};

// Once the application has begun to end, Qt's event loops return at once: a box or dialog
// would flash up and come back unanswered, and a flow that asks again would never end. While
// such a scope lives, every prompt takes its escape answer without being shown, and
// interactive flows ask nothing more.
class ScopedApplicationExit {
public:
    ScopedApplicationExit();
    ~ScopedApplicationExit();
    ScopedApplicationExit(const ScopedApplicationExit&) = delete;
    ScopedApplicationExit& operator=(const ScopedApplicationExit&) = delete;
};

bool ApplicationExiting();

// The answer of a box's first (default) button: OK, Yes or Abort.
PromptAnswer FirstButtonAnswer(PromptButtons buttons);
// The answer of a box closed without a button (Escape, the window's close, the end of the
// application): OK, No or Ignore.
PromptAnswer EscapeAnswer(PromptButtons buttons);

// Asks the installed responder. Without one (a core-only program) the prompt is written to
// standard error and answered with the first button's answer. While the application exits,
// the escape answer, unasked.
PromptAnswer ShowPrompt(const Prompt& prompt);

// The console's four conventional boxes.
void ShowError(const std::string& text);    // "Error", stop icon, OK
void ShowWarning(const std::string& text);  // "Warning", warning icon, OK
bool AskQuestion(const std::string& text);  // "Question", Yes and No; true for Yes
void ShowSuccess(const std::string& text);  // "Success", information icon, OK

// The same boxes over the window that owns them: PromptsOver(dialog).ShowWarning(text).
class PromptsOver {
public:
    explicit PromptsOver(QObject* owner) : owner_(owner) {}

    void ShowError(const std::string& text) const;
    void ShowWarning(const std::string& text) const;
    bool AskQuestion(const std::string& text) const;
    void ShowSuccess(const std::string& text) const;

private:
    QObject* owner_;
};

// A saved name typed without extension gets this one (without its dot; none when empty).
std::filesystem::path WithDefaultExtension(std::filesystem::path name,
                                           const std::string& defaultExtension);

// The file dialogs: none when cancelled, and without a responder (a core-only program). The
// save dialog asks before it overwrites; a saved name without extension gets defaultExtension,
// whichever responder chose it. The open dialog admits only existing files.
std::optional<std::filesystem::path> AskSaveFileName(const std::string& filter,
                                                     const std::string& defaultExtension);
std::optional<std::filesystem::path> AskOpenFileName(const std::string& filter,
                                                     const std::string& defaultExtension);

}  // namespace q58
