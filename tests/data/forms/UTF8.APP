%%HP: T(3)A(D)F(.);
@ Préço em €, après la réduction
« → x
  « x 0.9 * π ≠ α »
»
