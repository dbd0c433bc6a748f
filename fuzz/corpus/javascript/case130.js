a
++
b