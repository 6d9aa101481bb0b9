#pragma once

class QObject;
class QWidget;

// Enables or disables the data-entry controls inside `container`, children
// first (depth first, in child order):
//   - single-line edits (also data-aware ones): read-only when `enabled` is
//     false, editable when true; they stay enabled;
//   - other text edits (multi-line edits, single-line edits with an input
//     mask): enabled = flag;
//   - buttons of any kind, check boxes (also data-aware), radio buttons,
//     radio groups and date/time edits: enabled = flag;
//   - anything else is left as it is.
// The inner parts of composite controls (the line edit inside a date edit,
// a combo box or a spin box, the scroll buttons of a tab bar...) are not
// touched.
void HabilitaControles(QWidget* container, bool enabled);

// Sets the checked state of a check box without running any of its
// handlers (its signals are blocked meanwhile). Only an object whose class
// is exactly QCheckBox is touched; subclasses (data-aware check boxes) and
// anything else are left alone.
void MarcaCheckBoxSemEvento(bool checked, QObject* component);
