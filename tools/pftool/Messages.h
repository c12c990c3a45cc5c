#pragma once
// What pftool tells the user on stderr.

#include "ProfileFile.h"

#include <QString>

// Why a file is not a readable profile, in Russian.
QString ReadFailureReason(const ProfileReadResult& r);

// "pftool: ФАЙЛ: причина" on stderr.
void PrintProblem(const QString& file, const QString& reason);

// Prints the message and a hint to --help; returns the usage-error status 2.
int UsageError(const QString& message);
