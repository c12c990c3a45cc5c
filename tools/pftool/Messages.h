#pragma once
// What pftool tells the user on stderr.

#include "ProfileFile.h"

#include <QString>

// Why a file is not a readable profile, in Russian.
QString ReadFailureReason(const ProfileReadResult& r);

// Every line pftool writes about a failure starts with "pftool: ".
// Exit statuses, the same for every command.
enum ExitStatus { kExitOk = 0, kExitProblems = 1, kExitUsage = 2 };

// "pftool: текст" on stderr.
void PrintError(const QString& text);

// "pftool: ФАЙЛ: причина" on stderr.
void PrintProblem(const QString& file, const QString& reason);

// "pftool: КОМАНДА: текст" and the way to that command's help; returns kExitUsage.
int UsageError(const char* command, const QString& message);
