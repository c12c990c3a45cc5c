#pragma once
// What the window's source files share and nobody else sees.

class QLineEdit;

namespace gn {

// Red marks a flagged field.
void SetFlagged(QLineEdit* edit, bool flagged);

// Typing limits restrict typing only: a text the program puts in (a loaded profile)
// shows whole, and the edit takes up to that length until the user has brought the
// text within its limit again. maxLength is changed only when it must: each change
// resets the edit's undo history. The property holds the typing limit.
inline constexpr const char* kTypingLimit = "typingLimit";

}  // namespace gn
