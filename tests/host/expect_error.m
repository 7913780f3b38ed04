function expect_error(call, identifier, what, words)
  % CALL (a function handle of no arguments that assigns the module's result)
  % must fail with IDENTIFIER and, when WORDS are given, a message holding them.
  try
    call();
  catch failure
    assert(strcmp(failure.identifier, identifier), '%s: identifier "%s" (%s), expected %s', ...
           what, failure.identifier, failure.message, identifier);
    if nargin > 3
      assert(! isempty(strfind(failure.message, words)), '%s: message "%s" does not say "%s"', ...
             what, failure.message, words);
    end
    return;
  end
  error('%s: no error, expected %s', what, identifier);
end
