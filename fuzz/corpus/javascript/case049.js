class A { static
 m() {} }