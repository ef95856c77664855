%%HP: T(3)A(D)F(.);
\<<	@ tabs to the comment column
									@ F_total: the sum
	'F_total'								STO
\>>
