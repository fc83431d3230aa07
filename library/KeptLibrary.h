#pragma once
// The questions and notes around a change of the library folder: a folder whose catalogue was
// kept aside can be opened again, and the user learns where the catalogue just left is kept.

#include "config/AppConfig.h"

#include <QString>

class QWidget;

namespace fs {

// When `chosen` is the folder of a library whose catalogue was kept aside, asks whether to open
// that library again; the kept catalogue when the user agreed, else an empty one.
CAppConfig::KeptCatalogue askReopenKeptLibrary(const CAppConfig& config, const QString& chosen,
                                               QWidget* owner);

// Tells the user where the catalogue of the library in `oldFolder` is kept (nothing without one).
void tellCatalogueKept(const CAppConfig& config, const QString& oldFolder, const QString& keptAs,
                       QWidget* owner);

}  // namespace fs
