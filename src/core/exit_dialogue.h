// The exit dialogue: the only way the program ends once it runs.
#pragma once

namespace molven::core {

class Molven;

// Asks whether to end the program. On no the screen is back as it was and
// the result is false. On yes the node is told that the operator has
// gone, everything the program took over is put back, the terminal is
// given back, and the result is true: the program then ends with exit
// code 0.
bool exitDialogue(Molven& program);

}  // namespace molven::core
