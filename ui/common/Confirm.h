#pragma once

#include <QString>

#include <functional>

class QWidget;

// A yes/no question to the operator before something that stops work (recording, the program). The question is
// asked without blocking: the answer comes later through `answer`, exactly once. Tests pass an Ask of their own.
namespace Confirm {

using Answer = std::function<void(bool yes)>;
using Ask = std::function<void(QWidget *parent, const QString &title, const QString &text, Answer answer)>;

// A box nobody answers closes itself after this long, answering No: an unattended PC keeps recording.
constexpr int TimeoutMs = 60000;

// The production question: a window-modal message box (open(), not exec()) with Yes and No, No the default and
// the answer for Esc, the window's close and the time-out.
Ask messageBox(int timeoutMs = TimeoutMs);

} // namespace Confirm
