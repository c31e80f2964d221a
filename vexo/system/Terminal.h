// Whether the process's standard streams are terminals, and how wide standard error's is.
#pragma once

namespace Vexo {

bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();
// Columns of the terminal on standard error; 80 when it cannot tell.
int StandardErrorColumns();

}  // namespace Vexo
