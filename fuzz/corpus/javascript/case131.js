throw
x