#include "desktop/h_file_save_dialog.h"

void HFileSaveDialog::setTitle(const QString& title) {
  if (m_title == title) return;
  m_title = title;
  emit titleChanged();
}

void HFileSaveDialog::setNameFilters(const QStringList& filters) {
  if (m_nameFilters == filters) return;
  m_nameFilters = filters;
  emit nameFiltersChanged();
}

void HFileSaveDialog::setFilename(const QString& filename) {
  if (m_filename == filename) return;
  m_filename = filename;
  emit filenameChanged();
}
