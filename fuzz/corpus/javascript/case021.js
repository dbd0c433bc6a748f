a 
 => a