%%HP: T(3)A(D)F(.);
@ Grφίe, Flδche: ι ΰ η
«  x 'ƒx' »
