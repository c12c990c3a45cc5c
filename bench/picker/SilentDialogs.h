#pragma once

#include "dialogs/UserDialogs.h"

// The picker's benchmarks: every message goes nowhere, every question is
// answered "Да", no file is chosen.
struct SilentDialogs : UserDialogs {
    void message(const QString&) override {}
    bool question(const QString&) override { return true; }
    void error(const QString&) override {}
    std::optional<QString> chooseFileToOpen(const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};
