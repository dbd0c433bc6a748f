key = "quoted\u0041" { "\\ \" \u00e9 \U01F602" }
