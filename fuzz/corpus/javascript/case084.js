for (;;) let
x = 1