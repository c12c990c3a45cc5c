#pragma once
// pftool commands: each takes the arguments after its name and returns the exit status.
#include "tools/pftool/Inputs.h"

int CmdShow(const Args& args);
int CmdCheck(const Args& args);
int CmdSummary(const Args& given);
int CmdReport(const Args& args);
int CmdCompare(const Args& args);
