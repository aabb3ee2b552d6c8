#pragma once
// Keeps a box's text within a field's stored size in CP949 bytes: typing
// stops at the limit.

class QLineEdit;
void LimitBytes(QLineEdit* box, int maxBytes);
