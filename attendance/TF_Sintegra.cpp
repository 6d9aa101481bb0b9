#include "TF_Sintegra.h"

// Placeholder until the browser-driven lookup lands.
TF_Sintegra::TF_Sintegra(QWidget* parent) : m_parent(parent) {}
TF_Sintegra::~TF_Sintegra() = default;

int TF_Sintegra::ConsultarIE(const QString&, const QString&, QByteArray&, QString&) { return -1; }
