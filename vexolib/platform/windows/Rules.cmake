# The Windows rules built on every system (SetupAPI walk, overlapped transfers, registration
# record) over a table of the bound system functions. To be written.
