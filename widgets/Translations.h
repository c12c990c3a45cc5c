#pragma once

// Russian texts for the toolkit's own buttons, menus and file dialog.
void InstallRussianTranslations();
