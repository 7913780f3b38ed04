function test_help_files()
  % The help files beside their modules: the .mex is what runs, the .m gives
  % `help` and `lookfor`; the help reads the same here as in mex/, with no
  % build-time placeholder left in it. (The help file without its module is
  % checked by the tests in the help file itself.)
  modules = {'tiltwarp', 'Resize an image vertically'
             'spinwarp', 'Rotate an image'
             'projwarp', 'Warp an image through an affine or projective frame'};
  for k = 1:rows(modules)
    [module, h1] = modules{k, :};
    file = which(module);
    [folder, ~, extension] = fileparts(file);
    assert(strcmp(extension, ['.' mexext()]), '%s runs %s, not the module', module, file);
    assert(isfile(fullfile(folder, [module '.m'])), 'no %s.m beside %s', module, file);

    text = evalc(sprintf('help %s', module));
    assert(! isempty(strfind(text, [upper(module) '  ' h1])), 'help %s: no H1 line "%s"', module, h1);
    source = fullfile(fileparts(mfilename('fullpath')), '..', '..', 'mex', [module '.m']);
    assert(strcmp(fileread(fullfile(folder, [module '.m'])), fileread(source)), ...
           '%s.m beside the module is not mex/%s.m as it is', module, module);
    placeholder = regexp(fileread(source), '@[A-Z_]+@', 'match', 'once');
    assert(isempty(placeholder), 'mex/%s.m holds the placeholder %s', module, placeholder);
    assert(any(strcmp(lookfor(lower(h1)), module)), 'lookfor %s does not find %s', lower(h1), module);

  end
end
