#include "desktop/h_file_save_dialog.h"

#include "core/store_if_changed.h"

void HFileSaveDialog::setTitle(const QString& title) {
  storeIfChanged(this, m_title, title, &HFileSaveDialog::titleChanged);
}

void HFileSaveDialog::setNameFilters(const QStringList& filters) {
  storeIfChanged(this, m_nameFilters, filters, &HFileSaveDialog::nameFiltersChanged);
}

void HFileSaveDialog::setFilename(const QString& filename) {
  storeIfChanged(this, m_filename, filename, &HFileSaveDialog::filenameChanged);
}
