key = { NUMBER($n, minimumFractionDigits: 2) } { -t(case: "gen") }
