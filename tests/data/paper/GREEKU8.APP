%%HP: T(3)A(D)F(.);
@ γ ρ ω, μ and Ω as a PC editor writes them
« → ρ ω 'ρ*ω^2*γ*1_μm*1_Ω' »
