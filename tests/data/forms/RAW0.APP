%%HP: T(0)A(D)F(.);
«  n
  @ Versão: é a soma … de 1 a n
  « IF n 0 ‰ THEN 0 ELSE n DUP 1 + * 2 / END »
»
