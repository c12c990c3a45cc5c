#pragma once
// pftool commands: each takes the arguments after its name and returns the exit status.
#include <QStringList>

int CmdShow(const QStringList& args);
int CmdCheck(const QStringList& args);
int CmdSummary(const QStringList& args);
int CmdReport(const QStringList& args);
int CmdCompare(const QStringList& args);
