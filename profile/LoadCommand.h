#pragma once
// "Загрузить" up to the point where the window takes over: choosing the file,
// reading it and accepting it. Nothing here touches the window.

#include "dialogs/UserDialogs.h"
#include "profile/ProfileFile.h"

#include <optional>

// Shows the open dialog in the current directory; a chosen file makes its folder
// the current directory (also when the file is then rejected). Returns the accepted
// profile, or nothing when the dialog was cancelled or the file rejected, in which
// case the reason has been shown.
std::optional<ProfileReadResult> RunLoadCommand(UserDialogs& dialogs);

// The same for a file chosen elsewhere (the command line, a drop on the window):
// its folder becomes the current directory, then it is read and accepted or its
// rejection shown, exactly as after the dialog.
std::optional<ProfileReadResult> LoadChosenFile(UserDialogs& dialogs, const QString& path);
