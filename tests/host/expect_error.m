function expect_error(call, identifier, what)
  % CALL (a function handle of no arguments that assigns the module's result)
  % must fail with IDENTIFIER.
  try
    call();
  catch failure
    assert(strcmp(failure.identifier, identifier), '%s: identifier "%s" (%s), expected %s', ...
           what, failure.identifier, failure.message, identifier);
    return;
  end
  error('%s: no error, expected %s', what, identifier);
end
