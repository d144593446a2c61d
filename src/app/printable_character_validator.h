#pragma once

#include <QValidator>

namespace tarsel {

// Accepts an empty text or one printable ASCII character (0x20-0x7E) and refuses anything else:
// a field whose character the reader takes as one byte, having no wider characters. Written out
// rather than as a regular expression, which would load and compile a regex engine at start for
// a single character.
class PrintableCharacterValidator final : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override;
};

}  // namespace tarsel
